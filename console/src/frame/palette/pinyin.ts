/**
 * Pinyin initials for the page titles and the pages' palette actions, so "bb"
 * finds 报表 and "sqtx" 申请提现. Those texts are a small fixed set, so a table
 * of their characters (and the verbs actions usually start with) beats
 * shipping a pinyin dictionary of hundreds of kilobytes. The unit test checks
 * the table against a full dictionary and fails when a title or an action
 * label gains a character the table does not know.
 */
const INITIALS: Record<string, string> = {
  b: '伴变报编表',
  c: '传充出创成操材财除',
  d: '代动单地对导',
  f: '付分发放',
  g: '供关告广管给规',
  h: '伙化户活',
  j: '加建接结警记辑',
  k: '口库款',
  l: '录理览',
  m: '密',
  p: '平批排',
  q: '启权请起',
  r: '入',
  s: '上删审手授收申算素设首',
  t: '停台投提添通',
  w: '位务',
  x: '下序新现系销',
  y: '与优应游源用益营议运钥页预',
  z: '作值则助址增总知置账',
};

/** Words whose reading differs from their characters' usual one. */
const WORDS: Record<string, string> = {
  供给: 'gj',
};

const BY_CHARACTER: ReadonlyMap<string, string> = new Map(
  Object.entries(INITIALS).flatMap(([initial, characters]) => [...characters].map((character) => [character, initial] as const)),
);

/** The characters the table knows (for the test). */
export function knownCharacters(): string[] {
  return [...BY_CHARACTER.keys()];
}

const HAN = /\p{Script=Han}/u;
const WORD = /[\p{L}\p{N}]/u;

/**
 * The initials of a text: each Chinese character's pinyin initial, each other
 * letter or digit lowercased as it stands, everything else left out. A Chinese
 * character the table does not know gives nothing. Known words are read whole.
 */
export function pinyinInitials(text: string): string {
  let out = '';
  let rest = text;
  for (const [word, initials] of Object.entries(WORDS)) rest = rest.split(word).join(`\u0000${initials}\u0000`);
  const parts = rest.split('\u0000');
  for (let i = 0; i < parts.length; i += 1) {
    if (i % 2 === 1) out += parts[i];
    else out += characterInitials(parts[i]);
  }
  return out;
}

function characterInitials(text: string): string {
  let out = '';
  for (const character of text) {
    if (HAN.test(character)) out += BY_CHARACTER.get(character) ?? '';
    else if (WORD.test(character)) out += character.toLowerCase();
  }
  return out;
}
