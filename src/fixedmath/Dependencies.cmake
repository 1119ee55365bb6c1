# Battle logic must compute the same bits on every client, so no float
# multiply and add may be fused into one rounding. The fixed-point headers are
# inlined into their callers, so every user of the library inherits the flag.
# (x86-64 evaluates floats in SSE registers of their own width; Arithmetic.h
# refuses any target that carries float expressions wider.)
target_compile_options(${name} PUBLIC -ffp-contract=off)

# The inverse trigonometry tables are computed by the compiler: 20002 entries
# of series evaluation need more constant-evaluation steps than clang allows by default.
set(_fixedmath_tables ${CMAKE_CURRENT_LIST_DIR}/InverseTrigTables.cpp)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set_source_files_properties(${_fixedmath_tables} PROPERTIES COMPILE_OPTIONS "-fconstexpr-steps=100000000")
endif()

# The conversions carry values to and from the engine's float vectors and use
# its rounding, look rotation and Euler angles; they are inlined into callers.
target_link_libraries(${name} PUBLIC Engine)
