#pragma once
// What becomes of each file the options write, said in one line whenever the run does not
// simply end: a forced end of the process says which it leaves unwritten, a run that was
// stopped which it kept. A failure says so itself (OutputFailures), and a device keeps
// nothing to speak of.

#include <memory>
#include <string>
#include <vector>

#include "host/files/output_failures.h"
#include "host/process/forced_exit.h"

namespace app {

class OutputFates {
public:
    void Add(const char* option, const std::string& name);
    // The same, unless `name` is a device (/dev/null, the terminal), which keeps nothing.
    void AddUnlessDevice(const char* option, const std::string& name);
    // The outputs are finished: a forced end no longer leaves them unwritten.
    void Settle(bool stopped, const host::OutputFailures& failures);

private:
    struct Output {
        std::string option;
        std::string quoted_name;
        std::unique_ptr<host::UnfinishedOutput> unfinished;
    };
    std::vector<Output> outputs_;
};

}  // namespace app
