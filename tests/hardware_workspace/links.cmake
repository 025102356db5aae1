# The workspace's real print runs through the host's channels to a private CUPS scheduler.
set(AREA_LINKS app_code storvella_host_lib)
