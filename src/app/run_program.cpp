#include "app/run_program.h"

#include "driver/intro.h"

int RunProgram(pc::Machine& machine) {
    // The program ends only through the termination service, as a DOS program does.
    try {
        Intro();
    } catch (const pc::ProgramEnd& end) {
        machine.player().Stop();
        return end.exit_code;
    }
}
