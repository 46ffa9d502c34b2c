# Turns one text file (a shader's source) into a C++ source file holding it as a NUL-terminated
# char array, so the program carries it and reads no file at run time.
# Called as: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -DHEADER=... -DNAMESPACE=... -P embed_text.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${SYMBOL}'s source file by embed_text.cmake; do not edit.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\n\nextern const char ${SYMBOL}[] = {\n${bytes}\n0x00};\n\n}  // namespace ${NAMESPACE}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
