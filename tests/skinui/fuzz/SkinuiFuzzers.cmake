# The skin engine's fuzzers (the recipe is cmake/NorvixFuzz.cmake).
set(_skinui ${PROJECT_SOURCE_DIR}/skinui)
set(_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
norvix_add_fuzzer(fuzz_skin_reader skin SOURCES
  ${_fuzz}/SkinReaderFuzz.cpp ${_skinui}/document/JOVSkinDocument.cpp ${_skinui}/document/JOVSkinElement.cpp
  ${_skinui}/document/JOVSkinFonts.cpp ${_skinui}/base/SkinText.cpp ${_skinui}/base/SkinValues.cpp)
norvix_add_fuzzer(fuzz_zip_name zipname SOURCES
  ${_fuzz}/ZipNameFuzz.cpp ${_skinui}/document/ZipEntryName.cpp ${_skinui}/base/SkinText.cpp)
norvix_add_fuzzer(fuzz_zip_archive zip SOURCES
  ${_fuzz}/ZipArchiveFuzz.cpp ${_skinui}/document/JOVZipReader.cpp ${_skinui}/document/ZipEntryName.cpp
  ${_skinui}/base/SkinText.cpp ${_skinui}/document/ZipPlatformPosix.cpp
  LIBS -lminizip -lz)
norvix_add_fuzzer(fuzz_xml_doc xml SOURCES
  ${_fuzz}/XmlDocFuzz.cpp ${_skinui}/net/JOVXmlDoc.cpp ${_skinui}/base/SkinText.cpp
  LIBS -lpugixml)
norvix_add_fuzzer(fuzz_netimg_list netimg SOURCES
  ${_fuzz}/NetImgListFuzz.cpp ${_skinui}/media/JOVNetImgRules.cpp ${_skinui}/net/JOVXmlDoc.cpp
  ${_skinui}/base/SkinText.cpp
  LIBS -lpugixml)
