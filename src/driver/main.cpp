#include "driver/run.h"

int main() { return diarygen::run(); }
