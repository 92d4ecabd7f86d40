# Runs one golden case and compares its files byte for byte with the expected ones.
# -DCLI=chromaline-cli -DSOURCE_DIR=root -DNAME=case -DPICTURE=relative/path
# -DOPTIONS=option;list (with {out}) -DWORK_DIR=folder for the run
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
string(REPLACE "{out}" "${WORK_DIR}" options "${OPTIONS}")
execute_process(
  COMMAND "${CLI}" -o "${WORK_DIR}" ${options} "${SOURCE_DIR}/${PICTURE}"
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME}: chromaline-cli ended with ${status}: ${err}")
endif()
file(WRITE "${WORK_DIR}/status.txt" "${out}")

set(expected "${SOURCE_DIR}/tests/golden/${NAME}")
set(differing "")
foreach(name output.mic output.rcl output.mch output_diff.bmp status.txt)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E compare_files "${expected}/${name}" "${WORK_DIR}/${name}"
    RESULT_VARIABLE different)
  if(different)
    list(APPEND differing "${name}")
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "${NAME}: ${differing} differ from ${expected} (the run's files are in "
                      "${WORK_DIR}); run scripts/update_golden.sh if the change is intended")
endif()
