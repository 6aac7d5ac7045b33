// The source of the target whose precompiled header the test programs share
// (cmake/QjnLibrary.cmake): the header is what it builds.
