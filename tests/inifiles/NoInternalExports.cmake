# cmake -DNM=nm -DLIBRARY=liblumaro_rtl.so -P NoInternalExports.cmake
# Fails when the library's dynamic symbol table defines a symbol of its internal units
# (Inifiles::Detail, Classes::Formtext), or when the table cannot be read at all: a public symbol
# (TMemIniFile's) must be there, so an empty listing does not pass.
execute_process(COMMAND ${NM} -D -C --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${LIBRARY} failed (${status}): ${errors}")
endif()
if(NOT symbols MATCHES "Inifiles::TMemIniFile::")
  message(FATAL_ERROR "${LIBRARY}: no Inifiles::TMemIniFile symbol among its dynamic symbols; is this the RTL?")
endif()
string(REGEX MATCHALL "[^\n]*(Inifiles::Detail::|Classes::Formtext::)[^\n]*" internal "${symbols}")
if(internal)
  list(LENGTH internal count)
  list(SUBLIST internal 0 5 first)
  list(JOIN first "\n  " shown)
  message(FATAL_ERROR "${LIBRARY} exports ${count} symbols of its internal units, among them:\n  ${shown}")
endif()
