# Answers find_package(GTest) in a cross build: GoogleTest is then built from source inside the
# tree for the target system (see the top CMakeLists.txt), and its GTest:: targets exist already.
if(NOT TARGET GTest::gtest_main)
  set(GTest_FOUND FALSE)
  set(GTest_NOT_FOUND_MESSAGE "GoogleTest for the target was not built in this tree")
endif()
