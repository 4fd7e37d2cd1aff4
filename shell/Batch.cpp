// (placeholder until the batch converter lands)
#include <cstdio>
int main() { std::fprintf(stderr, "vurk2-batch: not built yet\n"); return 1; }
