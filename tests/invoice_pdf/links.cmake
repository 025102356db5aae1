set(AREA_LINKS)

# The PDF's fonts travel with the program: the font test passes again with every system
# font out of sight.
add_test(NAME InvoicePdfWithoutSystemFonts
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/invoice_pdf/without_system_fonts.sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/data/fonts/no-system-fonts.conf $<TARGET_FILE:tests_invoice_pdf>
                 --gtest_filter=InvoicePdf.EmbedsAFontThatHasTheRupeeSignAndIndianScripts)
set_tests_properties(InvoicePdfWithoutSystemFonts PROPERTIES
  ENVIRONMENT "TZ=Asia/Kolkata;QT_QPA_PLATFORM=offscreen"
  SKIP_REGULAR_EXPRESSION "SKIPPED:")
