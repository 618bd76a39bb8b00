// The peer of a first template open: a fresh process that parses the
// template's file with pugixml and ends. Usage: parse_probe TEMPLATE
#include <pugixml.hpp>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pugi::xml_document document;
  return document.load_file(argv[1]) ? 0 : 1;
}
