# Lays out the sample presentation in the staged run directory:
# STAGE_DIR/data from the data sources and the generated media, and the
# compiled sync tracks in STAGE_DIR itself, where the player reads them.
# Run with: cmake -DDATA_DIR=... -DGENERATED_DIR=... -DSTAGE_DIR=... -DSYNCTRACK=... -P StageData.cmake
foreach(var DATA_DIR GENERATED_DIR STAGE_DIR SYNCTRACK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "StageData.cmake: ${var} is not set")
  endif()
endforeach()

# Start from an empty data directory so files removed from the sources do
# not linger in the stage.
file(REMOVE_RECURSE ${STAGE_DIR}/data)
file(MAKE_DIRECTORY ${STAGE_DIR}/data)
file(COPY ${DATA_DIR}/ DESTINATION ${STAGE_DIR}/data)
file(COPY ${GENERATED_DIR}/ DESTINATION ${STAGE_DIR}/data)

file(GLOB old_tracks LIST_DIRECTORIES false ${STAGE_DIR}/.-2Fsync-2F_*.track)
if(old_tracks)
  file(REMOVE ${old_tracks})
endif()
execute_process(COMMAND ${SYNCTRACK} compile ${DATA_DIR}/kelvane.tracks ${STAGE_DIR}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "StageData.cmake: compiling ${DATA_DIR}/kelvane.tracks failed")
endif()
