// The source of the layer link checks (cmake/KvzLayers.cmake). It defines
// nothing: each check is a shared library made of one engine folder's whole
// archive and the libraries below it, and links only when every symbol the
// folder uses is found there.
