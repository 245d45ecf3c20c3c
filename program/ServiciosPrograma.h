#pragma once
// Every service the lower layers ask of the higher ones, installed once at the
// start, before anything else of the program runs: the program entry and the
// test and benchmark programs that link the whole program call the same list.
void InstalarServiciosPrograma();
