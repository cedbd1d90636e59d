# kestu_add_fuzz_target(NAME SOURCE LIBRARY...): one libFuzzer program with
# AddressSanitizer and UndefinedBehaviorSanitizer. The fuzz preset builds every
# library with the fuzzer's coverage, so the libraries need nothing more.
function(kestu_add_fuzz_target name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
