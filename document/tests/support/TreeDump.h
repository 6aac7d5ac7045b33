// A canonical text of a built tree, one line per node, indented by two
// blanks per level:
//   NAME      an element node with its behaviour (tag name)
//   NAME!     an element node without behaviour
//   -         an end node (tag id 255, plain behaviour); /NAME when it
//             records the tag it closes
//   ph        a placeholder (an end node first under an element node)
//   bare      a node without behaviour
// then "^" for the block flag, "+b" when its behaviour is bold, and the
// text in single quotes. A table's caption follows the TABLE line, marked
// "caption:".
#pragma once

#include <string>

class _Tag;

std::string dumpTree(const _Tag* first, int depth = 0);
