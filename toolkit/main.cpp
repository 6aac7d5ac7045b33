// Process entry of the box. The window system replaces this body.
int main() { return 0; }
