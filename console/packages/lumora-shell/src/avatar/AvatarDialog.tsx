import { ImageUp } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { acceptableImage, galleryUrls, type AvatarSet } from './gallery';

export interface AvatarDialogProps {
  open: boolean;
  onClose: () => void;
  name: string;
  current?: string | null;
  onSavePreset: (url: string) => Promise<void>;
  onUpload: (image: File) => Promise<void>;
}

type Tab = 'gallery' | 'upload';

function errorText(error: unknown): string {
  return error instanceof Error && error.message ? error.message : '保存失败';
}

/** Choose a preset picture or upload one, preview it, save it. */
export function AvatarDialog({ open, onClose, name, current, onSavePreset, onUpload }: AvatarDialogProps) {
  const { t } = useTranslation('common');
  const [tab, setTab] = useState<Tab>('gallery');
  const [set, setSet] = useState<AvatarSet>('people');
  const [preset, setPreset] = useState<string | null>(null);
  const [file, setFile] = useState<File | null>(null);
  const [fileUrl, setFileUrl] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (open) return;
    setTab('gallery');
    setPreset(null);
    setFile(null);
    setError(null);
  }, [open]);

  useEffect(() => {
    if (!file || typeof URL.createObjectURL !== 'function') {
      setFileUrl(null);
      return undefined;
    }
    const url = URL.createObjectURL(file);
    setFileUrl(url);
    return () => URL.revokeObjectURL(url);
  }, [file]);

  useEffect(() => {
    if (!open) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !busy) onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, busy, onClose]);

  if (!open) return null;

  const choice = tab === 'gallery' ? preset : file;
  const previewUrl = tab === 'gallery' ? (preset ?? current) : (fileUrl ?? current);
  const save = async () => {
    if (!choice) return;
    setBusy(true);
    setError(null);
    try {
      if (tab === 'gallery' && preset) await onSavePreset(preset);
      else if (file) await onUpload(file);
      onClose();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const tabButton = (key: Tab, text: string) => (
    <button
      type="button"
      role="tab"
      aria-selected={tab === key}
      onClick={() => setTab(key)}
      className={`flex-1 rounded-small px-3 py-1 text-small ${tab === key ? 'bg-content1 font-medium text-foreground shadow-small' : 'text-default-500'}`}
    >
      {text}
    </button>
  );

  return (
    <div
      className="fixed inset-0 z-[60] flex items-center justify-center bg-black/40 backdrop-blur-sm"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && !busy) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={t('avatar.change', { defaultValue: '更换头像' })}
        className="flex w-[440px] max-w-[94vw] flex-col gap-4 rounded-large border p-5 shadow-large"
        style={{ background: 'var(--color-content1)', borderColor: 'var(--color-divider)' }}
      >
        <h2 className="text-medium font-semibold text-foreground">{t('avatar.change', { defaultValue: '更换头像' })}</h2>
        <div className="flex items-center gap-3">
          <div className="h-20 w-20 shrink-0 overflow-hidden rounded-full bg-default-100">
            {previewUrl ? <img src={previewUrl} alt={t('avatar.preview', { defaultValue: '预览' })} className="h-full w-full object-cover" /> : null}
          </div>
          <div className="flex flex-col">
            <span className="text-small font-medium text-foreground">{name}</span>
            <span className="text-tiny text-default-500">{t('avatar.preview', { defaultValue: '预览' })}</span>
          </div>
        </div>
        <div role="tablist" aria-label="avatar source" className="flex gap-1 rounded-medium bg-default-100 p-1">
          {tabButton('gallery', t('avatar.gallery', { defaultValue: '预设画廊' }))}
          {tabButton('upload', t('avatar.upload', { defaultValue: '上传图片' }))}
        </div>
        {tab === 'gallery' ? (
          <div role="tabpanel" className="flex flex-col gap-2">
            <div className="flex gap-1">
              {(
                [
                  ['people', t('avatar.people', { defaultValue: '人物' })],
                  ['abstract', t('avatar.abstract', { defaultValue: '抽象' })],
                ] as Array<[AvatarSet, string]>
              ).map(([key, text]) => (
                <button
                  key={key}
                  type="button"
                  aria-pressed={set === key}
                  onClick={() => setSet(key)}
                  className={`rounded-small px-2 py-0.5 text-tiny ${set === key ? 'bg-primary text-primary-foreground' : 'bg-default-100 text-default-600'}`}
                >
                  {text}
                </button>
              ))}
            </div>
            <div className="grid grid-cols-6 gap-2 overflow-y-auto p-1" style={{ maxHeight: '13rem' }}>
              {galleryUrls(set).map((url) => (
                <button
                  key={url}
                  type="button"
                  aria-pressed={preset === url}
                  aria-label={new URL(url).searchParams.get('seed') ?? url}
                  onClick={() => setPreset(url)}
                  className={`aspect-square overflow-hidden rounded-full border-2 ${preset === url ? 'border-primary' : 'border-transparent'}`}
                >
                  <img src={url} alt="" loading="lazy" className="h-full w-full object-cover" />
                </button>
              ))}
            </div>
          </div>
        ) : (
          <div role="tabpanel">
            <button
              type="button"
              onClick={() => input.current?.click()}
              className="flex w-full flex-col items-center gap-2 rounded-medium border-2 border-dashed border-default-300 p-6 text-small text-default-500 hover:bg-default-50"
            >
              <ImageUp size={24} aria-hidden />
              {file ? file.name : t('avatar.uploadHint', { defaultValue: '点击选择图片 · JPG/PNG ≤2MB' })}
            </button>
            <input
              ref={input}
              type="file"
              data-testid="avatar-file"
              accept="image/png,image/jpeg"
              className="hidden"
              onChange={(event) => {
                const chosen = event.target.files?.[0];
                event.target.value = '';
                if (chosen && acceptableImage(chosen)) setFile(chosen);
              }}
            />
          </div>
        )}
        {error ? (
          <p role="alert" className="text-small text-danger">
            {error}
          </p>
        ) : null}
        <div className="flex justify-end gap-2">
          <button type="button" onClick={onClose} disabled={busy} className="rounded-medium px-3 py-1.5 text-small hover:bg-default-100">
            {t('cancel', { defaultValue: '取消' })}
          </button>
          <button
            type="button"
            onClick={() => void save()}
            disabled={!choice || busy}
            className="rounded-medium bg-primary px-3 py-1.5 text-small text-primary-foreground disabled:opacity-40"
          >
            {t('save', { defaultValue: '保存' })}
          </button>
        </div>
      </div>
    </div>
  );
}
