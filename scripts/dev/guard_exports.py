# Re-runnable: runs every export body that is not yet guarded inside guarded("<Name> Excpt", ...).
import re, sys, pathlib

HEAD = re.compile(r'^extern "C" PLX_API ([^\n(]*?)\b(PLX_\w+|BankAdrs)\(([^)]*)\)\s*\{', re.M)

def body_end(text, start):
    depth, i, n = 1, start, len(text)
    while i < n:
        c = text[i]
        if c == '/' and text.startswith('//', i):
            i = text.index('\n', i)
            continue
        if c == '/' and text.startswith('/*', i):
            i = text.index('*/', i) + 2
            continue
        if c in '"\'':
            q = c; i += 1
            while text[i] != q:
                i += 2 if text[i] == '\\' else 1
            i += 1
            continue
        if c == '{': depth += 1
        elif c == '}':
            depth -= 1
            if depth == 0: return i
        i += 1
    raise ValueError('unbalanced')

def fallback(ret):
    ret = ret.strip()
    if ret.endswith('*'): return 'static_cast<%s>(nullptr)' % ret
    if ret in ('float', 'double'): return ret + '(0)'
    return ret + '(0)'

def transform(text, names):
    out, pos = [], 0
    for m in HEAD.finditer(text):
        if m.start() < pos: continue
        ret, name = m.group(1).strip(), m.group(2)
        if name == 'BankAdrs': continue
        open_brace = m.end() - 1
        end = body_end(text, open_brace + 1)
        body = text[open_brace + 1:end]
        if 'guarded(' in body or 'PLX_GetLastError' == name or 'PLX_SetLastError' == name:
            continue
        short = name[4:]
        label = short + ' Excpt'
        inner = body.strip('\n')
        if not inner.strip():
            continue
        indented = '\n'.join(('    ' + l) if l.strip() else l for l in inner.split('\n'))
        if ret == 'void':
            new = '{\n    guarded("%s", [&] {\n%s\n    });\n' % (label, indented)
        else:
            new = '{\n    return guarded("%s", %s, [&]() -> %s {\n%s\n    });\n' % (label, fallback(ret), ret, indented)
        out.append(text[pos:open_brace]); out.append(new); pos = end
        names.append(name)
    out.append(text[pos:])
    return ''.join(out)

if __name__ == '__main__':
    dry = '--dry' in sys.argv
    total = []
    for p in [a for a in sys.argv[1:] if not a.startswith('--')]:
        path = pathlib.Path(p); s = path.read_text(); names = []
        n = transform(s, names)
        if names:
            total += names
            if not dry:
                if '#include "support/last_error.h"' not in n:
                    n = n.replace('#include "pollux.h"', '#include "support/last_error.h"\n#include "pollux.h"', 1)
                path.write_text(n)
    print(len(total), 'exports guarded')
