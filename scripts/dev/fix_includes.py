import re, sys, pathlib
HDR = {'canvas()':'core/canvas.h','viewState()':'composite/view_state.h','randomState()':'core/random.h',
       'layerTable()':'core/layer_slot.h','maskPlane()':'core/mask_plane.h','undoStore()':'history/undo_store.h',
       'brushBuffers()':'brush/brush_buffers.h','toolState()':'brush/tool_state.h','blendBuffers()':'brush/blend_buffer.h',
       'workBuffers()':'imaging/work_buffers.h','filterParams()':'imaging/filter_params.h','exchangeState()':'exchange/new_rgba.h',
       'blendSettings()':'composite/blend_settings.h','engine()':'engine/engine_state.h'}
for p in sys.argv[1:]:
    path = pathlib.Path(p); s = path.read_text()
    if '#include "core/engine_state.h"' not in s: continue
    if p.startswith('tests') or p.startswith('bench') or p.startswith('tools') or p.startswith('src/engine'):
        s = s.replace('#include "core/engine_state.h"', '#include "engine/engine_state.h"')
    else:
        own = '/'.join(p.split('/')[1:])
        need = sorted({h for a, h in HDR.items() if re.search(r'\b'+re.escape(a), s) and h != own})
        s = s.replace('#include "core/engine_state.h"\n', ''.join('#include "%s"\n' % h for h in need if '#include "%s"' % h not in s))
    path.write_text(s); print(p)
