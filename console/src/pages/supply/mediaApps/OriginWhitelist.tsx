import { Button, Chip, Input, Snippet } from '@heroui/react';
import { useId, useState } from 'react';
import { addOrigin, EXAMPLE_ORIGIN, INVALID_ORIGIN, normalizeOrigin, originsChanged, removeOrigin } from './origin';
import { keyPreview, type MediaAppRecord } from './mediaAppModel';
import { userTextProps } from '../../../frame/kit';

export interface OriginWhitelistEditorProps {
  origins: readonly string[];
  onChange: (origins: string[]) => void;
  label?: string;
  description?: string;
}

/** Typed origins are normalised and added on Enter or when the input is left; chips remove them. */
export function OriginWhitelistEditor({
  origins,
  onChange,
  label = '来源白名单',
  description = '仅无界面 SDK 在浏览器中直接调用时需要；按回车添加',
}: OriginWhitelistEditorProps) {
  const [text, setText] = useState('');
  const [invalid, setInvalid] = useState(false);

  function add() {
    const trimmed = text.trim();
    if (trimmed === '') return;
    const origin = normalizeOrigin(trimmed);
    if (origin === null) {
      setInvalid(true);
      return;
    }
    if (!origins.includes(origin)) onChange(addOrigin(origins, origin));
    setText('');
    setInvalid(false);
  }

  return (
    <div className="flex flex-col gap-2">
      <Input
        variant="bordered"
        size="sm"
        label={label}
        description={description}
        placeholder={EXAMPLE_ORIGIN}
        translate="no"
        value={text}
        isInvalid={invalid}
        errorMessage={invalid ? INVALID_ORIGIN : undefined}
        onValueChange={(value) => {
          setText(value);
          setInvalid(false);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            add();
          }
        }}
        onBlur={add}
      />
      {origins.length > 0 ? (
        <div className="flex flex-wrap gap-1" aria-label={label} role="list">
          {origins.map((origin) => (
            <Chip
              key={origin}
              role="listitem"
              size="sm"
              variant="flat"
              className="font-mono"
              translate="no"
              onClose={() => onChange(removeOrigin(origins, origin))}
              classNames={{ closeButton: 'ms-1' }}
            >
              {origin}
            </Chip>
          ))}
        </div>
      ) : null}
    </div>
  );
}

/** A key shown by its first characters, with a button that copies all of it. */
export function KeyChip({ value, shown, maxWidth }: { value: string; shown: number; maxWidth?: number }) {
  return (
    <Snippet
      size="sm"
      variant="bordered"
      hideSymbol
      codeString={value}
      translate="no"
      style={maxWidth ? { maxWidth } : undefined}
      classNames={{ pre: 'font-mono truncate' }}
      copyButtonProps={{ 'aria-label': '复制接入密钥' }}
      tooltipProps={{ content: '复制' }}
    >
      {keyPreview(value, shown)}
    </Snippet>
  );
}

export interface AppOriginCardProps {
  app: MediaAppRecord;
  onSave: (id: string, origins: string[]) => Promise<void>;
}

/** One app's key and its origin allow-list; "保存白名单" appears only while the list differs from the saved one. */
export function AppOriginCard({ app, onSave }: AppOriginCardProps) {
  const [origins, setOrigins] = useState<string[]>(() => [...app.allowedOrigins]);
  const [saving, setSaving] = useState(false);
  const changed = originsChanged(app.allowedOrigins, origins);
  const nameId = useId();

  async function save() {
    setSaving(true);
    try {
      await onSave(app.id, origins);
    } finally {
      setSaving(false);
    }
  }

  return (
    <section aria-labelledby={nameId} className="flex flex-col gap-3 rounded-medium border border-divider p-3">
      <div className="flex items-center justify-between gap-2">
        <span id={nameId} className="truncate font-medium text-foreground" {...userTextProps}>
          {app.name}
        </span>
        <Chip size="sm" variant="flat">
          {app.platform}
        </Chip>
      </div>
      <div className="flex flex-wrap items-center gap-2 text-small">
        <span className="text-default-500">接入密钥</span>
        {app.appKey ? <KeyChip value={app.appKey} shown={12} /> : <span className="text-default-500">安装/创建后生成</span>}
      </div>
      <OriginWhitelistEditor origins={origins} onChange={setOrigins} />
      {changed ? (
        <div>
          <Button size="sm" color="primary" isLoading={saving} onPress={() => void save()}>
            保存白名单
          </Button>
        </div>
      ) : null}
    </section>
  );
}
