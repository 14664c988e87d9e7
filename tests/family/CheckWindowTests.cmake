# Fails when a plug-in's editor has no window test at one of the looks every
# plug-in is shown in; MISSING lists them (zorv_window_test adds the tests).
if(MISSING)
    message(FATAL_ERROR "${PLUGIN} has no zorv_window_test for: ${MISSING}")
endif()
message(STATUS "${PLUGIN} has window tests at 100 % Light and 200 % Dark")
