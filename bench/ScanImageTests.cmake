# End-to-end runs of scan_image on the committed images: every mode on every image must end with
# its completion, and no recovered file that matches a deleted file of the manifest may differ
# from it. The runs listed here must also find files of the manifest (add a run when a scanner
# lands that finds them).
set(scan_image_finding_runs
  ntfs_basic.mode0 ntfs_basic_formatted.mode2
  fat32_basic.mode0 fat32_basic_formatted.mode2 fat16_basic.mode0
  exfat_basic.mode0 exfat_basic_formatted.mode2
  deepscan.mode1)

file(GLOB scan_image_images CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/testdata/images/*.img.gz)
foreach(img ${scan_image_images})
  get_filename_component(name ${img} NAME)
  string(REPLACE ".img.gz" "" name ${name})
  foreach(mode 0 1 2)
    set(test scan_image.${name}.mode${mode})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/scan_image_out.${name}.mode${mode})
    set(pass "(^|\n)summary\t[^\n]*ending=complete")
    if("${name}.mode${mode}" IN_LIST scan_image_finding_runs)
      string(APPEND pass "[^\n]*matched=[1-9]")
    endif()
    add_test(NAME ${test}.clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${out})
    set_tests_properties(${test}.clean PROPERTIES FIXTURES_SETUP ${test})
    add_test(NAME ${test} COMMAND scan_image --mode ${mode} --recover ${out} --test-image ${name})
    set_tests_properties(${test} PROPERTIES
      FIXTURES_REQUIRED ${test}
      ENVIRONMENT "VELMOR_TESTDATA=${PROJECT_SOURCE_DIR}/testdata"
      PASS_REGULAR_EXPRESSION "${pass}"
      FAIL_REGULAR_EXPRESSION "crc_bad=[1-9]"
      TIMEOUT 60)
  endforeach()
endforeach()

# A FIFO as the image, and recoveries into a read-only and into a full folder (tmpfs, as root).
foreach(case fifo read-only full)
  add_test(NAME scan_image.failing_target.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scan_image_failing_target.sh $<TARGET_FILE:scan_image> ${case})
  set_tests_properties(scan_image.failing_target.${case} PROPERTIES
    ENVIRONMENT "VELMOR_TESTDATA=${PROJECT_SOURCE_DIR}/testdata"
    SKIP_RETURN_CODE 77
    TIMEOUT 60)
endforeach()
