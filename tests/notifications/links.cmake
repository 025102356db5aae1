set(AREA_LINKS "")

# The D-Bus toast tests need a session bus with nobody else on it: run them once more
# under a private one, where they register a notification server of their own.
find_program(STORVELLA_DBUS_RUN_SESSION dbus-run-session)
if(STORVELLA_DBUS_RUN_SESSION)
  add_test(NAME notifications_dbus_session
           COMMAND ${STORVELLA_DBUS_RUN_SESSION} -- $<TARGET_FILE:tests_notifications>
                   --gtest_filter=DesktopToastDbusTest.*)
  set_tests_properties(notifications_dbus_session PROPERTIES
    ENVIRONMENT "TZ=Asia/Kolkata;QT_QPA_PLATFORM=offscreen;STORVELLA_PRIVATE_SESSION_BUS=1"
    TIMEOUT 120)
else()
  message(WARNING "dbus-run-session not found: the D-Bus toast tests are not run (scripts/install-deps installs dbus-daemon)")
endif()
