// The tables of FUnit_reach_test.cpp, on zabu-lite: straight routes, instant
// turns, a faster route refresh and a bigger grid.
#include "FUnit_reach_test.cpp"
