#include "host/common/entry_call.h"

// The thunk sets EBX and EDI to marks of its own, keeps the stack pointer in ESI and compares
// them after the call, then puts the stack pointer back. A callee that changes ESI or EBP
// cannot be survived; the process then ends as crashed.
// Frame after the prologue: 8(%ebp) entry, 12 window, 16 ignored, 20 host, 24 stack-moved out,
// 28 registers-changed out.
asm(R"(
  .text
  .globl _vagrelCallEntryThunk
_vagrelCallEntryThunk:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl $0x1BADB002, %ebx
  movl $0x2BADB002, %edi
  movl %esp, %esi
  pushl 20(%ebp)
  pushl 16(%ebp)
  pushl 12(%ebp)
  call *8(%ebp)
  addl $12, %esp
  movl %esp, %ecx
  subl %esi, %ecx
  movl 24(%ebp), %edx
  movl %ecx, (%edx)
  xorl %ecx, %ecx
  cmpl $0x1BADB002, %ebx
  setne %cl
  cmpl $0x2BADB002, %edi
  setne %ch
  orb %ch, %cl
  movzbl %cl, %ecx
  movl 28(%ebp), %edx
  movl %ecx, (%edx)
  movl %esi, %esp
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
)");

extern "C" std::uint32_t vagrelCallEntryThunk(XmodelerEntry entry, HostWindowHandle window,
                                              std::int32_t ignored, HostInterface* host,
                                              std::int32_t* stackMoved,
                                              std::int32_t* registersChanged);

EntryFrame callEntry(XmodelerEntry entry, HostWindowHandle window, std::int32_t ignored,
                     HostInterface* host, const FloatingPointControl* control) {
  EntryFrame frame;
  std::int32_t changed = 0;
  const FloatingPointControl callers = floatingPointControl();
  if (control != nullptr) setFloatingPointControl(*control);
  frame.controlBefore = floatingPointControl();
  frame.returned = vagrelCallEntryThunk(entry, window, ignored, host, &frame.stackMoved, &changed);
  frame.controlAfter = floatingPointControl();
  if (control != nullptr) setFloatingPointControl(callers);
  frame.registersKept = changed == 0;
  return frame;
}
