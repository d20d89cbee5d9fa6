# Re-runnable: gathers every "<...> Excpt" literal of src/ into support/error_texts.h and
# makes the code name them from there.
import re, pathlib
ROOT = pathlib.Path('src')
TABLE = ROOT / 'support' / 'error_texts.h'
LIT = re.compile(r'"([A-Za-z0-9_ ]+ Excpt)"')

def ident(text):
    return re.sub(r'[^A-Za-z0-9_]', '_', text[:-len(' Excpt')])

existing = {}
if TABLE.exists():
    for m in re.finditer(r'X\((\w+), "([^"]+)"\)', TABLE.read_text()):
        existing[m.group(2)] = m.group(1)
texts = dict(existing)
for p in sorted(ROOT.rglob('*')):
    if p.suffix not in ('.cpp', '.h') or p == TABLE: continue
    s = p.read_text()
    found = LIT.findall(s)
    if not found: continue
    for t in found: texts.setdefault(t, ident(t))
    n = LIT.sub(lambda m: 'error_text::' + texts[m.group(1)], s)
    if '#include "support/error_texts.h"' not in n:
        if '#include "support/last_error.h"' in n:
            n = n.replace('#include "support/last_error.h"', '#include "support/error_texts.h"\n#include "support/last_error.h"', 1)
        else:
            m = list(re.finditer(r'^#include "[^"]+"\n', n, re.M))
            i = m[-1].end() if m else 0
            n = n[:i] + '#include "support/error_texts.h"\n' + n[i:]
    p.write_text(n)
ids = {}
for t, i in texts.items():
    assert ids.setdefault(i, t) == t, (i, t)
rows = ' \\\n'.join('    X(%s, "%s")' % (i, t) for t, i in sorted(texts.items(), key=lambda kv: kv[1].lower()))
TABLE.write_text('''// Every failure text the engine leaves in the last error, in one list. The texts the engine's
// design names are kept to the letter, misspellings included ("IPLVlipVertical Excpt"); the
// engine's own follow the same pattern, the operation's name followed by " Excpt". Code names a
// text as error_text::<Name>.
#pragma once

#define POLLUX_ERROR_TEXTS(X) \\
%s

namespace error_text {
#define POLLUX_ERROR_TEXT(name, text) inline constexpr char name[] = text;
POLLUX_ERROR_TEXTS(POLLUX_ERROR_TEXT)
#undef POLLUX_ERROR_TEXT

#define POLLUX_ERROR_TEXT(name, text) text,
inline constexpr const char *kAll[] = {POLLUX_ERROR_TEXTS(POLLUX_ERROR_TEXT)};
#undef POLLUX_ERROR_TEXT
}  // namespace error_text
''' % rows)
print(len(texts), 'texts')
