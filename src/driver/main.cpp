#include "driver/run.h"

int main() {
  diarygen::console out;
  return diarygen::run(out);
}
