// Servers on 127.0.0.1 for the HTTP tests, started and stopped by the tests
// themselves: the python HTTP/1.1 server of tests/net/httpserver.py and
// "openssl s_server" with certificates made here with openssl. Each waits a
// bounded time for its port and ends with the test (and by itself if the test dies:
// the python server when its standard input closes, s_server through a time limit).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace localservers {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void WriteAll(const fs::path& p, const std::string& s) {
  std::ofstream f(p, std::ios::binary);
  f << s;
}

// A fresh folder under the system's temporary folder, removed with the object.
class TTempDir {
 public:
  TTempDir() {
    std::string t = (fs::temp_directory_path() / "vmnet-XXXXXX").string();
    if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
    path_ = t;
  }
  ~TTempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A child process whose standard output goes to a file; its standard input is a
// pipe that closes when the object goes.
class TServer {
 public:
  TServer(const std::vector<std::string>& argv, const fs::path& cwd, const std::string& portPrefix) {
    out_ = cwd / ("server-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".out");
    int in[2];
    if (pipe(in) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      close(in[1]);
      const int fd = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      if (chdir(cwd.c_str()) != 0) _exit(127);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    stdin_ = in[1];
    // The port, from a line "<prefix>...:<port>" or "<prefix><port>".
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::istringstream lines(ReadAll(out_));
      for (std::string line; std::getline(lines, line);)
        if (line.rfind(portPrefix, 0) == 0) {
          port_ = std::atoi(line.substr(line.rfind(':') == std::string::npos ? portPrefix.size() : line.rfind(':') + 1).c_str());
          if (port_ > 0) return;
        }
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Stop();
    throw std::runtime_error("server did not start: " + argv[0] + "\n" + ReadAll(out_));
  }
  ~TServer() { Stop(); }
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;
  int port() const { return port_; }
  std::string output() const { return ReadAll(out_); }

  void Stop() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
  fs::path out_;
};

inline std::unique_ptr<TServer> StartHttpServer(const fs::path& dir) {
  return std::make_unique<TServer>(
      std::vector<std::string>{"/usr/bin/python3", (fs::current_path() / "tests/net/httpserver.py").string()}, dir,
      "PORT ");
}

// Runs a shell command in dir; throws with its output when it fails.
inline void Run(const fs::path& dir, const std::string& cmd) {
  const std::string full = "cd '" + dir.string() + "' && (" + cmd + ") > cmd.log 2>&1";
  if (std::system(full.c_str()) != 0) throw std::runtime_error("failed: " + cmd + "\n" + ReadAll(dir / "cmd.log"));
}

// A test certificate authority and server certificates signed by it with
// "openssl ca": good (127.0.0.1 and localhost), wronghost, expired; and an
// untrusted self-signed one. Keys are EC P-256, which openssl makes at once.
class TCertificates {
 public:
  TCertificates() {
    const fs::path d = dir_.path();
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    Run(d, "openssl req -x509 " + key + " -keyout ca.key -out ca.pem -days 3 -subj '/CN=Test Root'"
           " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    WriteAll(d / "ca.cnf",
             "[ca]\ndefault_ca=test\n[test]\ndir=.\ndatabase=index.txt\nserial=serial\nnew_certs_dir=.\n"
             "certificate=ca.pem\nprivate_key=ca.key\ndefault_md=sha256\npolicy=any\nunique_subject=no\n"
             "copy_extensions=none\n[any]\ncommonName=supplied\n");
    WriteAll(d / "index.txt", "");
    WriteAll(d / "serial", "1000\n");
    Sign("good", "127.0.0.1", "IP:127.0.0.1,DNS:localhost", "-days 2");
    Sign("wronghost", "wrong.example", "DNS:wrong.example", "-days 2");
    Sign("expired", "127.0.0.1", "IP:127.0.0.1", "-startdate 20200101000000Z -enddate 20200201000000Z");
    Run(d, "openssl req -x509 " + key + " -keyout self.key -out self.pem -days 2 -subj /CN=127.0.0.1"
           " -addext subjectAltName=IP:127.0.0.1");
  }
  fs::path dir() const { return dir_.path(); }
  std::string ca() const { return (dir_.path() / "ca.pem").string(); }

 private:
  TTempDir dir_;

  void Sign(const std::string& name, const std::string& cn, const std::string& san, const std::string& dates) {
    const fs::path d = dir_.path();
    WriteAll(d / (name + ".ext"),
             "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n"
             "subjectAltName=" + san + "\n");
    Run(d, "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + name + ".key -out " +
               name + ".csr -subj /CN=" + cn);
    Run(d, "openssl ca -batch -notext -config ca.cnf -in " + name + ".csr -out " + name + ".pem -extfile " + name +
               ".ext " + dates);
  }
};

// "openssl s_server" on 127.0.0.1 serving the files of dir as whole HTTP responses
// (-HTTP), with the certificate `name` of certs and extra options.
inline std::unique_ptr<TServer> StartTlsServer(const TCertificates& certs, const fs::path& dir, const std::string& name,
                              const std::vector<std::string>& extra = {}) {
  std::vector<std::string> argv = {"timeout", "120", "openssl", "s_server", "-accept", "127.0.0.1:0",
                                   "-cert", (certs.dir() / (name + ".pem")).string(),
                                   "-key", (certs.dir() / (name + ".key")).string(), "-HTTP"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return std::make_unique<TServer>(argv, dir, "ACCEPT ");
}

}  // namespace localservers
