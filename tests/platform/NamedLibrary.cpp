// A library that only says who it is.
extern "C" const char* TestLibraryName() { return TEST_LIBRARY_NAME; }
