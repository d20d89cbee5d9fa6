# One-off: rewrites EngineState field accesses into the per-subsystem accessors.
import re, sys, pathlib
CANVAS = {'hostWindow':'hostWindow','canvasWidth':'width','canvasHeight':'height','rowStride':'rowStride',
          'maxBrushSize':'maxBrushSize','brushRowBytes':'brushRowBytes','reserved':'reserved',
          'alphaLocked':'alphaLocked','canvasPixels':'pixels'}
VIEW = ['viewZoom','viewScale','viewOffsetX','viewOffsetY','viewWidth','viewHeight','areaOfInterest','checkerDark','checkerLight']
RANDOM = ['noiseBytes255','noiseBytes254','colorVaryBytes','lumVaryBytes','randomSeed']
WHOLE = {'layers':'layerTable()','mask':'maskPlane()','undo':'undoStore()','brush':'brushBuffers()','tool':'toolState()',
         'blend':'blendBuffers()','work':'workBuffers()','filterParams':'filterParams()','exchange':'exchangeState()',
         'blendSettings':'blendSettings()','imageBrush':'imageBrushState()','fonts':'fontRecords()'}
ENGINE = ['displayChanged','hiddenWindow','moduleInstance']
def repl(field):
    if field in CANVAS: return 'canvas().'+CANVAS[field]
    if field in VIEW: return 'viewState().'+field
    if field in RANDOM: return 'randomState().'+field
    if field in WHOLE: return WHOLE[field]
    if field in ENGINE: return 'engine().'+field
    raise KeyError(field)
FIELDS = '|'.join(list(CANVAS)+VIEW+RANDOM+list(WHOLE)+ENGINE)
decl = re.compile(r'^[ \t]*(?:const )?EngineState &(\w+) = (?:engine|state)\(\);[ \t]*\n', re.M)
def block_end(text, pos):
    depth = 0
    for i in range(pos, len(text)):
        c = text[i]
        if c == '{': depth += 1
        elif c == '}':
            depth -= 1
            if depth < 0: return i
    return len(text)
def transform(text):
    while True:
        m = decl.search(text)
        if not m: break
        name = m.group(1)
        end = block_end(text, m.end())
        body = text[m.end():end]
        body = re.sub(r'\b'+name+r'\.('+FIELDS+r')\b', lambda mm: repl(mm.group(1)), body)
        text = text[:m.start()] + body + text[end:]
    text = re.sub(r'\b(?:engine|state)\(\)\.('+FIELDS+r')\b', lambda mm: repl(mm.group(1)), text)
    return text
if __name__ == "__main__":
  for p in sys.argv[1:]:
    path = pathlib.Path(p)
    old = path.read_text()
    new = transform(old)
    if new != old:
        path.write_text(new)
        print('rewrote', p)
