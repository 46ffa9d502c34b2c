#include "host/sound/alsa_quiet.h"

#include <dlfcn.h>

namespace host {

namespace {

constexpr char kAlsaLib[] = "libasound.so.2";

// snd_lib_error_handler_t.
void SayNothing(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsaLib() {
    // Stays loaded for the process's life: SDL opens the same library, and the handler is a
    // setting of that library.
    void* alsa = dlopen(kAlsaLib, RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetErrorHandler = int (*)(ErrorHandler);
    if (const auto set =
            reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(&SayNothing);
    }
}

}  // namespace host
