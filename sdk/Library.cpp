// The shared library has no code of its own: it is the static layers linked together, and CMake
// wants one source for a target.
