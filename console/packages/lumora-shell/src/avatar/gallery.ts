export const AVATAR_SEEDS = [
  'Sara', 'Alex', 'Mia', 'Leo', 'Kenji', 'Yui', 'Tom', 'Ana', 'Bob', 'Cara', 'Dan', 'Eve', 'Finn', 'Gigi', 'Hana',
  'Ian', 'Joy', 'Kai', 'Luna', 'Max', 'Nora', 'Omar', 'Pia', 'Quin', 'Rin', 'Sky', 'Tara', 'Uma', 'Vik', 'Wren',
] as const;

export const AVATAR_SERVICE = 'https://api.dicebear.com/9.x';
export const PEOPLE_BACKGROUNDS = 'ecfccb,d1fae5,e0e7ff,fae8ff,fee2e2,dbeafe,fef3c7';
export const MAX_AVATAR_BYTES = 2 * 1024 * 1024;

export type AvatarSet = 'people' | 'abstract';

/** The preset image addresses of one set, in seed order. */
export function galleryUrls(set: AvatarSet): string[] {
  return AVATAR_SEEDS.map((seed, index) => {
    const query = new URLSearchParams({ seed });
    if (set === 'people') {
      query.set('backgroundColor', PEOPLE_BACKGROUNDS);
      return `${AVATAR_SERVICE}/notionists/png?${query.toString().replace(/%2C/g, ',')}`;
    }
    const style = index % 2 === 0 ? 'shapes' : 'glass';
    return `${AVATAR_SERVICE}/${style}/png?${query.toString()}`;
  });
}

/** PNG or JPEG up to 2 MiB; anything else is not taken. */
export function acceptableImage(file: Pick<File, 'size' | 'type'>): boolean {
  return file.size <= MAX_AVATAR_BYTES && (file.type === 'image/png' || file.type === 'image/jpeg');
}
