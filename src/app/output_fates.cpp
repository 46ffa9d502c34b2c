/*
 * For each output file or folder an option names, keeps a guard that reports the output as
 * unwritten if the process is forced to end. Add is called as outputs are named, and Settle once
 * they are finished: it drops the guards and, for a stopped run, says which outputs were kept.
 */
#include "app/output_fates.h"

#include <sys/stat.h>

#include <cstdio>
#include <string_view>

#include "host/process/quoted_name.h"

namespace app {

void OutputFates::Add(const char* option, const std::string& name) {
    const std::string quoted = host::QuotedName(name);
    // A --capture folder keeps the pictures already taken, so its line says what it holds; a file
    // is called unwritten.
    const bool folder = std::string_view(option) == "--capture";
    outputs_.push_back(
        {option, quoted,
         std::make_unique<host::UnfinishedOutput>(
             "velox: " + std::string(option) + ": " + quoted +
             (folder ? ": holds the pictures taken before the run was ended\n"
                     : ": not written, the run was ended before the file was finished\n"))});
}

void OutputFates::AddUnlessDevice(const char* option, const std::string& name) {
    struct stat status {};
    // A name that stat cannot find (not yet created) is added; only an existing character device
    // is left out.
    if (::stat(name.c_str(), &status) == 0 && S_ISCHR(status.st_mode)) return;
    Add(option, name);
}

void OutputFates::Settle(bool stopped, const host::OutputFailures& failures) {
    for (Output& output : outputs_) {
        // The guard is dropped first, so a forced end from here on no longer calls this output
        // unwritten.
        output.unfinished.reset();
        // An option whose failure was already reported gets no "kept" line, so no output is named
        // twice.
        if (stopped && !failures.Reported(output.option)) {
            const std::string line = "velox: " + output.option + ": " + output.quoted_name +
                                     ": kept, up to where the run was stopped\n";
            std::fputs(line.c_str(), stderr);
        }
    }
    outputs_.clear();
}

}  // namespace app
