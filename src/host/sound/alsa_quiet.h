#pragma once
// alsa-lib reports each step of its configuration that fails on standard error ("ALSA lib
// pcm.c:...: Unknown PCM default"): eight lines above the prompt on a machine with no sound
// card. SDL loads alsa-lib itself when it tries its ALSA driver; loaded here first and given
// a handler that says nothing, it stays quiet, and velox says in one line of its own when no
// sound device opens.

namespace host {

// Call before the audio subsystem starts. Does nothing where alsa-lib is not installed.
void QuietAlsaLib();

}  // namespace host
