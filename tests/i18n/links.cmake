set(AREA_LINKS app)
