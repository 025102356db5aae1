set(AREA_LINKS app_code)
