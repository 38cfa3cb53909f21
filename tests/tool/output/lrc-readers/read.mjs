// Reads one .lrc file with each LRC parser installed here and prints, per parser, one line per
// lyric line it shows ("MILLISECONDS TEXT") and one per ID tag ("tag NAME VALUE"):
//   node read.mjs FILE
// The parsers are the ones players and web pages use; none was written here.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { parseLrcLike } from '@applemusic-like-lyrics/lyric';

const require = createRequire(import.meta.url);
const { parse: parseClrc } = require('clrc');
const { Lrc } = require('lrc-kit');

const text = readFileSync(process.argv[2], 'utf8');
const out = [];
const say = (reader, what) => out.push(`${reader} ${what}`);

for (const line of parseClrc(text)) {
  if (line.type === 'lyric') say('clrc', `${line.startMillisecond} ${line.content}`);
  else if (line.type === 'metadata') say('clrc', `tag ${line.key} ${line.value}`);
  else if (line.raw.trim() !== '') say('clrc', `other ${line.raw}`);
}

const kit = Lrc.parse(text);
for (const lyric of kit.lyrics) say('lrc-kit', `${Math.round(lyric.timestamp * 1000)} ${lyric.content}`);
for (const [name, value] of Object.entries(kit.info)) say('lrc-kit', `tag ${name} ${value}`);

const amll = parseLrcLike(text);
for (const line of amll.lines ?? amll) {
  say('amll', `${line.startTime} ${line.words.map((word) => word.word).join('')}`);
}
for (const [name, values] of amll.metadata ?? []) say('amll', `tag ${name} ${[].concat(values).join('; ')}`);

process.stdout.write(out.join('\n') + '\n');
