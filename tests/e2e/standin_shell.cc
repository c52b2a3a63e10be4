// The command interpreter that COMSPEC names for the OS2 and DPMI builds under test. Their
// stand-ins start it with the command tail as its argument: "/c COMMAND", where COMMAND is a host
// program and its arguments, separated by blanks (a double-quoted stretch may hold blanks), and
// a ">NUL" word sends the program's standard output to /dev/null. The interpreter becomes the
// program, so the program's end, normal or abnormal, is the interpreter's own.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr int kBadCommand = 1;

bool IsNul(const std::string& word) {
  if (word.size() != 4 || word[0] != '>') return false;
  std::string name = word.substr(1);
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return name == "NUL";
}

std::vector<std::string> Words(const std::string& command) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
    if (i == command.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < command.size() && (quoted || (command[i] != ' ' && command[i] != '\t')); ++i) {
      if (command[i] == '"') {
        quoted = !quoted;
      } else {
        word += command[i];
      }
    }
    words.push_back(word);
  }
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
  if (tail.size() < 3 || tail[0] != '/' || (tail[1] != 'c' && tail[1] != 'C') || tail[2] != ' ') {
    return kBadCommand;
  }
  std::vector<std::string> program;
  bool to_null = false;
  for (const std::string& word : Words(tail.substr(3))) {
    if (IsNul(word)) {
      to_null = true;
    } else if (!word.empty() && word[0] == '>') {
      return kBadCommand;  // no other redirection is needed here
    } else {
      program.push_back(word);
    }
  }
  if (program.empty()) return kBadCommand;
  if (to_null) {
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, STDOUT_FILENO) < 0) return kBadCommand;
    close(null_fd);
  }
  std::vector<char*> args;
  for (std::string& word : program) args.push_back(word.data());
  args.push_back(nullptr);
  execvp(args[0], args.data());
  return kBadCommand;
}
