#pragma once
#include <functional>
#include <string>
#include <vector>

namespace talven::platform {

// Ends the program the way the run-time did: exit procedures first (latest registered first), then the
// process exit code. Tests substitute an implementation that records the code instead of exiting.
class ProgramExit {
 public:
  virtual ~ProgramExit() = default;
  void AddExitProcedure(std::function<void()> procedure) { procedures_.push_back(std::move(procedure)); }
  [[noreturn]] void End(int exit_code) {
    RunExitProcedures();
    Terminate(exit_code);
    __builtin_unreachable();  // Terminate never returns; the compiler cannot see through the override
  }

 protected:
  [[noreturn]] virtual void Terminate(int exit_code) = 0;

 private:
  void RunExitProcedures() {
    while (!procedures_.empty()) {
      auto procedure = std::move(procedures_.back());
      procedures_.pop_back();
      procedure();
    }
  }
  std::vector<std::function<void()>> procedures_;
};

// The real one: flushes standard output and leaves the process.
class ProcessExit final : public ProgramExit {
 protected:
  [[noreturn]] void Terminate(int exit_code) override;
};

}  // namespace talven::platform
