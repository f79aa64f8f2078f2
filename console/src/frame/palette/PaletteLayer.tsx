/**
 * The palette and the shortcut sheet: the lazily loaded half of the keyboard
 * layer. The palette is a combobox over one list of options (the page's
 * actions, the pages, then the named objects the backend finds); the focus
 * stays in its text field and the active option is announced through
 * `aria-activedescendant`.
 */
import { Button, Modal, ModalBody, ModalContent, ModalHeader } from '@heroui/react';
import { getAccessToken } from 'lumora-auth';
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { API_BASE } from '../../api/config';
import { createSearchClient, type SearchClient, type SearchHit, type SearchKind } from '../../api/search';
import { usePaletteActionList } from './actions';
import { GO_TARGETS } from './keys';
import { rankEntries, type PalettePage } from './matching';
import type { PaletteMode } from './PaletteHost';

/** Typing pauses this long before the backend is asked. */
export const SEARCH_DEBOUNCE_MS = 180;
const SEARCH_LIMIT = 8;

/** The page that lists each kind of object. */
export const OBJECT_PAGES: Record<SearchKind, string> = {
  app: '/media-apps',
  ad_unit: '/ad-units',
  ad_space: '/ad-spaces',
  campaign: '/campaigns',
  creative: '/creatives',
  withdrawal: '/withdrawal',
  api_key: '/open-api',
  webhook: '/open-api',
};

const KIND_TEXTS: Record<SearchKind, string> = {
  app: '应用',
  ad_unit: '广告位',
  ad_space: '广告',
  campaign: '广告活动',
  creative: '素材',
  withdrawal: '提现申请',
  api_key: 'API 密钥',
  webhook: '通知地址',
};

interface Option {
  id: string;
  tag: string;
  label: string;
  detail?: string;
  /** User data (object names): never auto-translated. */
  userText?: boolean;
  disabled?: boolean;
  perform: () => void;
}

type ObjectState = { status: 'idle' | 'searching' | 'done' | 'failed'; hits: SearchHit[] };

interface LayerProps {
  mode: PaletteMode;
  onClose: () => void;
  pages: readonly PalettePage[];
  navigate: (path: string) => void;
  search?: SearchClient;
}

export default function PaletteLayer(props: LayerProps) {
  return props.mode === 'palette' ? <Palette {...props} /> : <ShortcutSheet pages={props.pages} onClose={props.onClose} />;
}

function useObjectSearch(client: SearchClient, query: string): ObjectState {
  const [state, setState] = useState<ObjectState>({ status: 'idle', hits: [] });
  const asked = useRef(0);
  useEffect(() => {
    const q = query.trim();
    const mine = ++asked.current;
    if (q === '') {
      setState({ status: 'idle', hits: [] });
      return undefined;
    }
    setState({ status: 'searching', hits: [] });
    const timer = setTimeout(() => {
      client.searchObjects(q, SEARCH_LIMIT).then(
        (hits) => {
          // an answer to an older text is dropped: only the newest one is shown
          if (mine === asked.current) setState({ status: 'done', hits });
        },
        () => {
          if (mine === asked.current) setState({ status: 'failed', hits: [] });
        },
      );
    }, SEARCH_DEBOUNCE_MS);
    return () => {
      clearTimeout(timer);
      asked.current += 1;
    };
  }, [client, query]);
  return state;
}

function Palette({ onClose, pages, navigate, search }: LayerProps) {
  const { t } = useTranslation('common');
  const text = (key: string, fallback: string, values?: Record<string, unknown>) => t(`palette.${key}`, { defaultValue: fallback, ...values });
  const client = useMemo(() => search ?? createSearchClient({ apiBase: API_BASE, getAccessToken }), [search]);
  const actions = usePaletteActionList();
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const objects = useObjectSearch(client, query);
  const listId = useId();
  const visible = useMemo(() => new Set(pages.map((page) => page.path)), [pages]);

  const options = useMemo<Option[]>(() => {
    const go = (path: string) => () => {
      onClose();
      navigate(path);
    };
    const actionOptions = rankEntries(query, actions.map((action) => ({ ...action, title: action.label }))).map(
      (action): Option => ({
        id: `action-${action.id}`,
        tag: text('tags.action', '操作'),
        label: action.label,
        disabled: action.disabled,
        perform: () => {
          onClose();
          // The palette hands the focus back as it goes (in the next frame); the action's own
          // dialog must open after that, or the focus would land behind it.
          requestAnimationFrame(() => requestAnimationFrame(() => action.run()));
        },
      }),
    );
    const pageOptions = rankEntries(query, pages).map(
      (page): Option => ({ id: `page-${page.path}`, tag: text('tags.page', '页面'), label: page.title, detail: page.path, perform: go(page.path) }),
    );
    const objectOptions = objects.hits
      .filter((hit) => visible.has(OBJECT_PAGES[hit.kind]))
      .map(
        (hit): Option => ({
          id: `object-${hit.kind}-${hit.id}`,
          tag: text(`kinds.${hit.kind}`, KIND_TEXTS[hit.kind]),
          label: hit.name,
          detail: hit.detail || hit.id,
          userText: true,
          perform: go(OBJECT_PAGES[hit.kind]),
        }),
      );
    return [...actionOptions, ...pageOptions, ...objectOptions];
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `text` reads the current translation; `t` stands for it
  }, [query, actions, pages, objects.hits, visible, navigate, onClose, t]);

  useEffect(() => setActive(0), [query]);
  const current = options.length === 0 ? -1 : Math.min(active, options.length - 1);
  const optionId = (index: number) => `${listId}-option-${index}`;

  useEffect(() => {
    if (current < 0) return;
    document.getElementById(optionId(current))?.scrollIntoView?.({ block: 'nearest' });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the ids are derived from listId, which never changes
  }, [current]);

  const choose = (index: number) => {
    const option = options[index];
    if (option && !option.disabled) option.perform();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (options.length === 0) return;
    if (event.key === 'ArrowDown') setActive((current + 1) % options.length);
    else if (event.key === 'ArrowUp') setActive((current - 1 + options.length) % options.length);
    else if (event.key === 'Home' && event.ctrlKey) setActive(0);
    else if (event.key === 'End' && event.ctrlKey) setActive(options.length - 1);
    else if (event.key === 'Enter') choose(current);
    else return;
    event.preventDefault();
  };

  let status: string;
  if (objects.status === 'searching') status = text('searching', '正在搜索对象…');
  else if (objects.status === 'failed') status = text('searchFailed', '暂时无法搜索对象，页面和操作仍可使用');
  else if (options.length === 0) status = text('noResults', '没有找到匹配的页面、对象或操作');
  else status = text('results', '{{count}} 项结果', { count: options.length });

  return (
    <Modal isOpen onClose={onClose} placement="top" size="xl" hideCloseButton scrollBehavior="inside" classNames={{ base: 'mt-20' }}>
      <ModalContent data-palette-layer="" data-testid="command-palette" aria-label={text('title', '命令面板')}>
        <ModalBody className="gap-2 p-3">
          <input
            autoFocus
            role="combobox"
            aria-expanded={options.length > 0}
            aria-controls={listId}
            aria-autocomplete="list"
            aria-activedescendant={current >= 0 ? optionId(current) : undefined}
            aria-label={text('inputLabel', '搜索页面、对象或操作')}
            placeholder={text('placeholder', '搜索页面、对象或操作（支持拼音首字母）')}
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            onKeyDown={onKeyDown}
            className="w-full rounded-medium border border-divider bg-content1 px-3 py-2 text-medium text-foreground outline-none focus:border-primary"
          />
          <ul id={listId} role="listbox" aria-label={text('listLabel', '结果')} className="flex max-h-96 flex-col overflow-y-auto">
            {options.map((option, index) => (
              <li
                key={option.id}
                id={optionId(index)}
                role="option"
                aria-selected={index === current}
                aria-disabled={option.disabled || undefined}
                data-option-kind={option.id.split('-')[0]}
                onMouseMove={() => (index === current ? undefined : setActive(index))}
                onClick={() => choose(index)}
                className={`flex cursor-pointer items-center gap-3 rounded-small px-3 py-2 text-small ${
                  index === current ? 'bg-default-100 text-foreground' : 'text-default-700'
                } ${option.disabled ? 'opacity-60' : ''}`}
              >
                <span className="w-16 shrink-0 text-tiny text-default-600">{option.tag}</span>
                <span className="min-w-0 flex-1 truncate font-medium" translate={option.userText ? 'no' : undefined}>
                  {option.label}
                </span>
                {option.detail ? (
                  <span className="max-w-[40%] shrink-0 truncate font-mono text-tiny text-default-600" translate="no">
                    {option.detail}
                  </span>
                ) : null}
              </li>
            ))}
          </ul>
          <p role="status" aria-live="polite" data-testid="palette-status" className="px-1 text-tiny text-default-600">
            {status}
          </p>
          <p className="flex flex-wrap items-center gap-1 px-1 text-tiny text-default-600">
            <Keys keys={['↑', '↓']} /> {text('hintChoose', '选择')} · <Keys keys={['Enter']} /> {text('hintOpen', '打开')} · <Keys keys={['Esc']} />{' '}
            {text('hintClose', '关闭')}
          </p>
        </ModalBody>
      </ModalContent>
    </Modal>
  );
}

function Keys({ keys }: { keys: readonly string[] }) {
  return (
    <span className="flex shrink-0 items-center gap-1" translate="no">
      {keys.map((key, index) => (
        <kbd key={`${key}-${index}`} className="rounded-small border border-divider bg-default-100 px-1.5 py-0.5 font-mono text-tiny text-foreground">
          {key}
        </kbd>
      ))}
    </span>
  );
}

function ShortcutSheet({ pages, onClose }: { pages: readonly PalettePage[]; onClose: () => void }) {
  const { t } = useTranslation('common');
  const text = (key: string, fallback: string, values?: Record<string, unknown>) => t(`shortcuts.${key}`, { defaultValue: fallback, ...values });
  const mac = /mac/i.test(navigator.platform ?? '');
  const rows: { keys: string[]; label: string }[] = [
    { keys: [mac ? '⌘' : 'Ctrl', 'K'], label: text('palette', '打开命令面板') },
    ...GO_TARGETS.flatMap(({ letter, path }) => {
      const page = pages.find((item) => item.path === path);
      return page ? [{ keys: ['g', letter], label: text('go', '前往{{page}}', { page: page.title }) }] : [];
    }),
    { keys: ['/'], label: text('filter', '聚焦页面筛选框') },
    { keys: ['r'], label: text('reload', '重新加载页面数据') },
    { keys: ['?'], label: text('help', '显示快捷键') },
    { keys: ['Esc'], label: text('close', '关闭对话框') },
  ];
  return (
    <Modal isOpen onClose={onClose} placement="center" size="md">
      <ModalContent data-palette-layer="" data-testid="shortcut-sheet">
        <ModalHeader className="text-medium">{text('title', '键盘快捷键')}</ModalHeader>
        <ModalBody className="pb-2">
          <p className="text-tiny text-default-600">{text('note', '在输入框中输入时，单键快捷键不生效。')}</p>
          <dl className="flex flex-col gap-1 text-small">
            {rows.map((row) => (
              <div key={row.keys.join(' ')} className="flex items-center justify-between gap-3 py-1">
                <dt className="text-foreground">{row.label}</dt>
                <dd>
                  <Keys keys={row.keys} />
                </dd>
              </div>
            ))}
          </dl>
        </ModalBody>
        <div className="flex justify-end px-6 pb-4">
          <Button size="sm" variant="flat" onPress={onClose}>
            {text('closeButton', '关闭')}
          </Button>
        </div>
      </ModalContent>
    </Modal>
  );
}
