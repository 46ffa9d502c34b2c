# The browser build (Emscripten): the program and the PC as they are, with the browser host
# beside them instead of the SDL one. scripts/build-web.sh configures it and puts the result
# into web/.

# The page opens its audio output at the sound card's mixing rate: no resampler.
target_compile_definitions(velox_pc PRIVATE VELOX_NO_RESAMPLER)

add_subdirectory(src/host/monitor)
add_subdirectory(src/host/keyboard)
add_subdirectory(src/host/browser)

add_executable(velox_program_web src/app/run_in_browser.cpp src/app/run_program.cpp)
target_link_libraries(velox_program_web PRIVATE velox_program velox_browser_host)
set_target_properties(velox_program_web PROPERTIES OUTPUT_NAME velox-program SUFFIX .js)
target_link_options(velox_program_web PRIVATE
  -fexceptions
  # The program's waits hand the page its thread back (see browser_clock.h).
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  # Asyncify instruments every function that might be on the stack when a wait hands the
  # thread back: by default, any that makes an indirect call. The libraries never wait (the
  # page calls the player, never the program through it), so none of theirs is.
  -sASYNCIFY_REMOVE=@${CMAKE_CURRENT_SOURCE_DIR}/cmake/asyncify-untouched.txt
  -sMODULARIZE -sEXPORT_NAME=createVelox -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=16MB
  -sEXIT_RUNTIME=0
  # The smaller allocator; the function names go beside the program (velox-program.js.symbols)
  # for bench/web_size.sh, which tells what each part of it costs.
  -sMALLOC=emmalloc --emit-symbol-map)
