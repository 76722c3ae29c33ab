# Compiles the public header alone, as C99 and as C++, every warning an error.
#   cmake -DHEADER=scorevue.h -DCC=cc -DCXX=c++ -P header_compiles.cmake
cmake_minimum_required(VERSION 3.25)
foreach(run "${CC};-x;c;-std=c99" "${CXX};-x;c++;-std=c++11" "${CXX};-x;c++;-std=c++20")
  execute_process(COMMAND ${run} -Wall -Wextra -Wpedantic -pedantic -Werror -fsyntax-only ${HEADER}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${run}: the header does not compile\n${errors}")
  endif()
endforeach()
