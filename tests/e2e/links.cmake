# The end-to-end run starts the real program (the one `make run` starts) and drives it
# through a virtual X server; the local cloud runs inside the test.
add_library(storvella_e2e_program INTERFACE)
target_compile_definitions(storvella_e2e_program INTERFACE STORVELLA_E2E_PROGRAM="$<TARGET_FILE:storvella_pos>")
add_dependencies(storvella_e2e_program storvella_pos app)
set(AREA_LINKS storvella_dev_cloud_lib storvella_e2e_program)
