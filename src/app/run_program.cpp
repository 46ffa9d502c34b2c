#include "app/run_program.h"

#include "driver/intro.h"

int RunProgram(pc::Machine& machine, const std::function<void()>& at_end) {
    // The program ends only through the termination service, as a DOS program does.
    try {
        Intro();
    } catch (const pc::ProgramEnd& end) {
        if (at_end) at_end();
        machine.player().Stop();
        return end.exit_code;
    }
}
