/*
 * Writes the embedded module to its temporary file and erases it by name; on_disk_ tells the
 * destructor whether erasure at exit is still owed.
 */
#include "music/module_file.h"

#include "music/embedded_module.h"
#include "pc/services.h"

ModuleFile::~ModuleFile() {
    if (on_disk_) pc::FileEraseOnExit(kModuleFileName);
}

void ModuleFile::Write() {
    on_disk_ = true;
    const int handle = pc::FileCreateTemporary(kModuleFileName);
    pc::FileWrite(handle, EmbeddedModule);
    pc::FileClose(handle);
}

void ModuleFile::Erase() {
    pc::FileErase(kModuleFileName);
    on_disk_ = false;
}
