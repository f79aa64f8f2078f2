import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { AvatarDialog } from './AvatarDialog';
import { AVATAR_SEEDS, galleryUrls } from './gallery';

describe('avatar gallery', () => {
  it('has 30 seeds in two sets with the right styles', () => {
    expect(AVATAR_SEEDS).toHaveLength(30);
    const people = galleryUrls('people');
    expect(people[0]).toBe(
      'https://api.dicebear.com/9.x/notionists/png?seed=Sara&backgroundColor=ecfccb,d1fae5,e0e7ff,fae8ff,fee2e2,dbeafe,fef3c7',
    );
    const abstract = galleryUrls('abstract');
    expect(abstract.slice(0, 3)).toEqual([
      'https://api.dicebear.com/9.x/shapes/png?seed=Sara',
      'https://api.dicebear.com/9.x/glass/png?seed=Alex',
      'https://api.dicebear.com/9.x/shapes/png?seed=Mia',
    ]);
  });
});

function image(size: number, type = 'image/png', name = 'me.png'): File {
  const file = new File(['x'], name, { type });
  Object.defineProperty(file, 'size', { value: size });
  return file;
}

describe('AvatarDialog', () => {
  it('ignores an image over 2 MB, previews and uploads a 1 MB PNG', async () => {
    const onUpload = vi.fn(async () => {});
    const onClose = vi.fn();
    URL.createObjectURL = vi.fn(() => 'blob:preview');
    URL.revokeObjectURL = vi.fn();
    render(<AvatarDialog open onClose={onClose} name="Alice" current={null} onSavePreset={vi.fn()} onUpload={onUpload} />);
    const dialog = screen.getByRole('dialog', { name: '更换头像' });
    await userEvent.click(within(dialog).getByRole('tab', { name: '上传图片' }));
    const input = screen.getByTestId('avatar-file');
    await userEvent.upload(input, image(3 * 1024 * 1024));
    expect(within(dialog).getByRole('button', { name: '保存' })).toBeDisabled();
    await userEvent.upload(input, image(1024 * 1024));
    expect(within(dialog).getByRole('img', { name: '预览' })).toHaveAttribute('src', 'blob:preview');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(onUpload).toHaveBeenCalledWith(expect.objectContaining({ name: 'me.png' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
  });

  it('keeps the dialog open with the message when saving fails', async () => {
    const onClose = vi.fn();
    render(
      <AvatarDialog open onClose={onClose} name="Alice" current="https://cdn.example/old.png" onSavePreset={() => Promise.reject(new Error('API 413 too big'))} onUpload={vi.fn()} />,
    );
    const dialog = screen.getByRole('dialog', { name: '更换头像' });
    expect(within(dialog).getByRole('img', { name: '预览' })).toHaveAttribute('src', 'https://cdn.example/old.png');
    await userEvent.click(within(dialog).getByRole('button', { name: '抽象' }));
    await userEvent.click(within(dialog).getByRole('button', { name: 'Alex' }));
    expect(within(dialog).getByRole('img', { name: '预览' })).toHaveAttribute('src', 'https://api.dicebear.com/9.x/glass/png?seed=Alex');
    await userEvent.click(within(dialog).getByRole('button', { name: '保存' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('API 413 too big');
    expect(onClose).not.toHaveBeenCalled();
    expect(within(dialog).getByRole('button', { name: '保存' })).toBeEnabled();
  });
});
