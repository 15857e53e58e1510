# The skin engine's fuzzers (the recipe is cmake/NorvixFuzz.cmake).
set(_skinui ${PROJECT_SOURCE_DIR}/skinui)
set(_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
norvix_add_fuzzer(fuzz_skin_reader skin SOURCES
  ${_fuzz}/SkinReaderFuzz.cpp ${_skinui}/JOVSkinDocument.cpp ${_skinui}/JOVSkinElement.cpp
  ${_skinui}/JOVSkinFonts.cpp ${_skinui}/SkinText.cpp ${_skinui}/SkinValues.cpp)
norvix_add_fuzzer(fuzz_zip_name zipname SOURCES
  ${_fuzz}/ZipNameFuzz.cpp ${_skinui}/ZipEntryName.cpp ${_skinui}/SkinText.cpp)
norvix_add_fuzzer(fuzz_zip_archive zip SOURCES
  ${_fuzz}/ZipArchiveFuzz.cpp ${_skinui}/JOVZipReader.cpp ${_skinui}/ZipEntryName.cpp
  ${_skinui}/SkinText.cpp ${_skinui}/posix/ZipPlatformPosix.cpp
  LIBS -lminizip -lz)
norvix_add_fuzzer(fuzz_xml_doc xml SOURCES
  ${_fuzz}/XmlDocFuzz.cpp ${_skinui}/JOVXmlDoc.cpp ${_skinui}/SkinText.cpp
  LIBS -lpugixml)
norvix_add_fuzzer(fuzz_netimg_list netimg SOURCES
  ${_fuzz}/NetImgListFuzz.cpp ${_skinui}/JOVNetImgRules.cpp ${_skinui}/JOVXmlDoc.cpp
  ${_skinui}/SkinText.cpp
  LIBS -lpugixml)
