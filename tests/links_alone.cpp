// Linked with one folder's whole library and the libraries below it: the
// build fails when that folder calls into a folder above it.
int main() { return 0; }
